#include "shell/Unit1.h"

int main(int argc, char *argv[])
{
    TApplication Application(argc, argv);
    try {
        Application.Initialize();
        Application.CreateForm(Form1);
        Application.Run();
    } catch (const std::exception &error) {
        TApplication::ShowException(error);
    }
    return 0;
}

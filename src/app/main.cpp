#include "shell/Unit1.h"

int main(int argc, char *argv[])
{
    // Qt takes no options from the command line: every argument is the program's.
    int qtArgc = 1;
    char *qtArgv[] = {argc > 0 ? argv[0] : const_cast<char *>("pixtarel"), nullptr};
    TApplication Application(qtArgc, qtArgv);
    try {
        Application.Initialize();
        Application.CreateForm(Form1);
        return Application.Run();
    } catch (const std::exception &error) {
        TApplication::ShowException(error);
    }
    return 1;
}

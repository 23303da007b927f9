// The application object: start-up, the message loop, and the one place
// where errors raised inside handlers are shown to the user.
#pragma once

#include <QApplication>
#include <QString>

#include <exception>
#include <functional>
#include <memory>

class QWidget;

class TApplication {
public:
    TApplication(int &argc, char **argv);
    ~TApplication();

    void Initialize();

    // Creates the form; the first form created becomes the main form.
    template <class Form>
    void CreateForm(Form *&instance)
    {
        instance = new Form(nullptr);
        if (!mainForm_)
            mainForm_.reset(instance);
    }

    // Shows the main form maximized and processes messages until it closes.
    int Run();

    // Puts the error's message in a message box with an OK button.
    static void ShowException(const std::exception &error);
    // A message box with a caption and a single OK button.
    static void MessageBox(const QString &text, const QString &caption);
    // A yes/no question; true for yes.
    static bool Confirm(const QString &text, const QString &caption);
    // Save, Discard or Cancel, with the desktop's standard buttons.
    enum class Answer { Save, Discard, Cancel };
    static Answer AskToSave(const QString &text, const QString &caption);

    // Runs a handler; whatever it throws is shown and the program goes on.
    // Qt does not let exceptions cross its event loop, so every event the
    // platform layer forwards to program code passes through here.
    static void Call(const std::function<void()> &handler);

    // Where messages go instead of a message box (tests, the command line).
    struct Hooks {
        std::function<void(const QString &text, const QString &caption)> message;
        std::function<bool(const QString &text)> confirm;
        std::function<Answer(const QString &text)> askToSave;
    };
    static Hooks &hooks();

private:
    QApplication app_;
    std::unique_ptr<QWidget> mainForm_;
};

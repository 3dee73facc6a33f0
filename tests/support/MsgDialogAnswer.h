#ifndef LOOMFIX_TESTS_MSGDIALOGANSWER_H
#define LOOMFIX_TESTS_MSGDIALOGANSWER_H

#include <QString>
#include <memory>

// Answers the next MsgDialog that shows up while the event loop runs (a
// question waited for in exec, or a notice): presses OK, Cancel or the title
// strip's close button, and keeps the title and text it showed.
class MsgDialogAnswer {
public:
    enum Button { OK, CANCEL, CLOSE };

    explicit MsgDialogAnswer(Button button);
    ~MsgDialogAnswer();

    bool answered() const;
    QString title() const;
    QString text() const;

private:
    struct State;
    std::shared_ptr<State> state;
};

#endif

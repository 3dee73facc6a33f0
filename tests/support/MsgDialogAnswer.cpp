#include "MsgDialogAnswer.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "MsgDialog.h"

namespace {

const int POLL_MS = 10;

const char *buttonName(MsgDialogAnswer::Button button)
{
    switch (button) {
    case MsgDialogAnswer::OK: return "okButton";
    case MsgDialogAnswer::CANCEL: return "cancelButton";
    default: return "closeButton";
    }
}

MsgDialog *shownDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<MsgDialog *>(widget);
        if (dialog != nullptr && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

} // namespace

struct MsgDialogAnswer::State {
    QTimer timer;
    bool answered = false;
    QString title;
    QString text;
};

MsgDialogAnswer::MsgDialogAnswer(Button button) : state(std::make_shared<State>())
{
    State *s = state.get();
    QObject::connect(&s->timer, &QTimer::timeout, [s, button] {
        MsgDialog *dialog = shownDialog();
        if (dialog == nullptr)
            return;
        // The title label is the one on the blue strip, the text label the
        // word-wrapped one.
        for (QLabel *label : dialog->findChildren<QLabel *>()) {
            if (label->wordWrap())
                s->text = label->text();
            else if (!label->text().isEmpty())
                s->title = label->text();
        }
        s->timer.stop();
        s->answered = true;
        if (auto *pressed = dialog->findChild<QPushButton *>(buttonName(button)))
            pressed->click();
    });
    s->timer.start(POLL_MS);
}

MsgDialogAnswer::~MsgDialogAnswer() = default;

bool MsgDialogAnswer::answered() const
{
    return state->answered;
}

QString MsgDialogAnswer::title() const
{
    return state->title;
}

QString MsgDialogAnswer::text() const
{
    return state->text;
}

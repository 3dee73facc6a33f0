#ifndef LOOMFIX_RESULTS_LOADHELPER_H
#define LOOMFIX_RESULTS_LOADHELPER_H

#include <QString>

class QPushButton;

// Turns push buttons into image buttons.
class LoadHelper {
public:
    // One picture per state through a style sheet; the button is fixed to
    // the size of the normal picture (0 x 0 when it cannot be loaded). A null
    // disabled path gives no disabled rule; an empty one gives an empty url.
    static void setButtonImage(QPushButton *button, QString normal, QString hover, QString pressed,
                               QString disabled = QString());
};

#endif

#ifndef LOOMFIX_SHELL_HTTPHELPER_H
#define LOOMFIX_SHELL_HTTPHELPER_H

#include <QString>

// Builds the addresses of the support redirect service and opens them in the
// desktop browser. One lives in GlobalManager. User-interface thread only.
class HttpHelper {
public:
    // The redirect service; every support address lies under it.
    static const char *const HOST;

    HttpHelper();
    // Reads the setup name from "Set.ini" (GBK) and sets the five link
    // parameters; every call sets them anew.
    void init();

    void openQQ();
    void openContact();
    void openHelp();
    void openiTunes();
    void openWelcome();
    // The uninstall address; opens nothing.
    QString openUninstall() const;

    // The address of a page word ("qq", "help", ...).
    QString address(const QString &pageWord) const;
    // A digest of the computer's machine id: never the id itself.
    static QString machineIdentifier();

private:
    void open(const QString &pageWord) const;

    QString product;
    QString version;
    QString setupName;
    QString machine;
    QString language;
};

#endif

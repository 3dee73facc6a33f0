#ifndef LOOMFIX_SHELL_HTTPHELPER_H
#define LOOMFIX_SHELL_HTTPHELPER_H

// The support-link builder embedded in GlobalManager. The links themselves
// come with the support pages; until then it builds and opens nothing.
class HttpHelper {
public:
    void init() {}
    void openQQ() {}
    void openContact() {}
    void openHelp() {}
};

#endif

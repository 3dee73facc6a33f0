#ifndef LOOMFIX_SHELL_WINDOWPAGES_H
#define LOOMFIX_SHELL_WINDOWPAGES_H

// The main window's bands and the indexes of the pages it shows in them, for
// the window, its pages and the actions that ask it for a page.
struct WindowPages {
    enum ToolPageIndex { TOOL_MODE_TABS, TOOL_STATUS, TOOL_SCAN, TOOL_PAGE_COUNT };
    enum BottomPageIndex {
        PAGE_CONNECT,
        PAGE_BACKUP_LIST,
        PAGE_INSTALL_ITUNES,
        PAGE_RESULTS,
        PAGE_CONNECTED,
        PAGE_GUIDE,
        PAGE_TIP,
        BOTTOM_PAGE_COUNT
    };
    static constexpr int TITLE_HEIGHT = 50;
    static constexpr int TOOL_HEIGHT = 95;
    static constexpr int WINDOW_WIDTH = 1080;
    static constexpr int WINDOW_HEIGHT = 720;
};

#endif

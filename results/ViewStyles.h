#ifndef LOOMFIX_RESULTS_VIEWSTYLES_H
#define LOOMFIX_RESULTS_VIEWSTYLES_H

// The style sheets of the result pages' table views and their scroll bars.
namespace ViewStyles {

inline const char *const VIEW = "QTableWidget::item:selected { background-color: rgb(177, 210, 233) };";
inline const char *const HORIZONTAL_BAR =
    "QScrollBar{background:transparent; height:10px;}"
    "QScrollBar::handle{background:lightgray; border:2px solid transparent; border-radius:5px;}"
    "QScrollBar::handle:hover{background:gray;}QScrollBar::sub-line{background:transparent;}"
    "QScrollBar::add-line{background:transparent;}";
inline const char *const VERTICAL_BAR =
    "QScrollBar{background:transparent; width: 10px; }"
    "QScrollBar::handle{background:lightgray; min-height:40px; border:2px solid transparent; border-radius:5px;}"
    "QScrollBar::handle:hover{background:gray;}QScrollBar::sub-line{background:transparent;}"
    "QScrollBar::add-line{background:transparent;}";

} // namespace ViewStyles

#endif

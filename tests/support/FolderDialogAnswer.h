#ifndef LOOMFIX_TESTS_FOLDERDIALOGANSWER_H
#define LOOMFIX_TESTS_FOLDERDIALOGANSWER_H

#include <QString>
#include <memory>

// Answers the next folder dialog with a folder, or cancels it with an empty
// folder; remembers whether one came up and where it opened.
class FolderDialogAnswer {
public:
    explicit FolderDialogAnswer(const QString &folder);

    bool asked() const;
    QString startFolder() const;

private:
    struct State;
    std::shared_ptr<State> state;
};

#endif

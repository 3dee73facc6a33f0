#ifndef LOOMFIX_TESTS_UITESTAPP_H
#define LOOMFIX_TESTS_UITESTAPP_H

#include <functional>

class QApplication;

// Runs the tests of a program that builds windows: a QApplication on the
// offscreen platform (unless a platform is given) in a temporary home, with
// no way out to the network. setUp prepares what the tests share once the
// application is made.
int runUiTests(int argc, char **argv, const std::function<void(QApplication &)> &setUp);

#endif

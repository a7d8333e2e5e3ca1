#pragma once
// The program's run from the single-instance test to the orderly end, shared by the entry
// and the start-up benchmark.

#include <QApplication>

#include <functional>

class TMainFrm;

// Returns the program's exit code. afterShow, when given, runs once the main window has
// been shown (the start-up benchmark ends the program there).
int runProgram(QApplication &app, const std::function<void(TMainFrm &)> &afterShow = {});

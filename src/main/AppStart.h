#pragma once
// The program's run from the single-instance test to the orderly end, shared by the entry
// and the start-up benchmark.

#include <QApplication>
#include <QStringList>

#include <functional>

class TMainFrm;

// Returns the program's exit code. afterShow, when given, runs once the main window has
// been shown (the start-up benchmark ends the program there).
// arguments are the command line without the program itself (programArguments).
int runProgram(QApplication &app, const QStringList &arguments,
               const std::function<void(TMainFrm &)> &afterShow = {});

#pragma once
// The program's main routine, split so that tests can run the real start-up without the loop.

// Steps 1 to 15: the application object, the splash, every window in its order.
void StartUp();
// Step 16: the main window is shown and the message loop runs until the program ends.
int RunProgram();
// Step 17: every window the application owns is destroyed.
void ShutDown();

#include <functional>

// The whole program. afterStartUp, when given, runs between the start-up and the loop (for
// measuring the real program from outside).
int ProgramMain(int argc, char** argv, const std::function<void()>& afterStartUp = {});

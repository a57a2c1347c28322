#pragma once

// Creates every window once, in order, into its global instance.
void CreateForms();

// Shows the main window as the message loop's start does: minimized when it was set so, and not at
// all when the program started on an archive (the archive window then stands for the program).
void ShowMainForm();

// The main program: the application object, the windows, then the message loop until the main
// window closes. Returns the process's exit code.
int MainProgramBlock(int argc, char **argv);

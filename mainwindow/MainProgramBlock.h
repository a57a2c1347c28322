#pragma once

// Creates every window once, in order, into its global instance.
void CreateForms();

// The main program: the application object, the windows, then the message loop until the main
// window closes. Returns the process's exit code.
int MainProgramBlock(int argc, char **argv);

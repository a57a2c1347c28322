#pragma once

// Creates Setup's windows once each, in order, into their globals.
void CreateSetupForms();

// Setup: the application object, the windows, then the message loop until the setup window
// closes. Returns the process's exit code.
int SetupProgramBlock(int argc, char **argv);

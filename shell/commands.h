#pragma once
// The commands the event codes name.

// Runs the command for `code`; codes without one (mouse states and others) do nothing.
void runCommand(int code);

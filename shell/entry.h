#pragma once

// Runs the demo from start-up to shutdown; the program's exit status.
int runDemo();

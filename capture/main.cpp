/*
 * Runs the capture and returns its status as the process's own.
 */
#include "capture/capture_loop.h"

int main(int argc, char** argv) { return capture::runCapture(argc, argv); }

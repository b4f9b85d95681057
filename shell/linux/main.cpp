/*
 * The exit status is runDemo's: 1 when start-up fails, otherwise 0.
 */
#include "shell/entry.h"

int main() { return runDemo(); }

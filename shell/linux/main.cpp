/*
 * Runs the whole demo and returns its result as exit status.
 */
#include "shell/entry.h"

int main() { return shell::runDemo(); }

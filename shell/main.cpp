// Entry point; the shell arrives in the next commit.
int main() { return 0; }

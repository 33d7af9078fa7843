// The zone server's process entry.
int main(int, char**) { return 0; }

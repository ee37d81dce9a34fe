// Linked with every object of one library: it builds only when that library needs nothing above it.
int main() { return 0; }

// Nothing to run: the layer check only links a library whole against those it uses.
int main() { return 0; }

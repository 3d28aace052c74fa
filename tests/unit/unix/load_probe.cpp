// A program that links the system library and does nothing: loading it must not set up any key input.
int main() {
    return 0;
}

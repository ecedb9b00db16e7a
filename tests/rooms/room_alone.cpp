// Linked with every object of one room and what that room links, and nothing else.
int main() {
    return 0;
}

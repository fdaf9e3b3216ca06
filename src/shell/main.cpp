// PAPYRON: a full-screen mail manager for a bulletin board operator's message base.
int main() {
    return 0;
}

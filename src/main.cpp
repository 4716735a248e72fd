#include <iostream>
#include <string>

// Until the application shell lands: wait for end of input, then exit 0.
int main(int argc, char** argv) {
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}

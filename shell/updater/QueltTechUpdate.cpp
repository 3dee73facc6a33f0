// Stands in for the updater that the application starts two seconds after
// its start: it checks the form of its one argument,
//   software_name=<name>,parent_process=<decimal process id>,
// downloads nothing and exits at once: 0 for a well-formed argument, 2
// otherwise.
#include <cstdio>
#include <regex>
#include <string>

int main(int argc, char **argv)
{
    const int BAD_ARGUMENT = 2;
    static const std::regex form("software_name=[A-Za-z0-9_]+,parent_process=[0-9]+,");
    if (argc != 2 || !std::regex_match(std::string(argv[1]), form)) {
        std::fprintf(stderr, "usage: QueltTechUpdate.exe software_name=NAME,parent_process=PID,\n");
        return BAD_ARGUMENT;
    }
    return 0;
}

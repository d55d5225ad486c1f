// tmar-admin: the administrator's tool. It builds an installation from its text sources,
// prints any of its files back in that form, checks a company's files, rebuilds their key
// indexes, exports records as CSV and closes a period of the posting journal.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "admin/check.h"
#include "admin/dump.h"
#include "admin/export.h"
#include "admin/installation_builder.h"
#include "admin/mark_done.h"
#include "admin/rebuild.h"
#include "admin/session.h"

namespace {

const char* const USAGE =
    "usage: tmar-admin build SOURCES TARGET [--capacity FILE=N ...]\n"
    "       tmar-admin dump FILE\n"
    "       tmar-admin check COMPANY-DIR\n"
    "       tmar-admin rebuild COMPANY-DIR [FILE]\n"
    "       tmar-admin export FILE\n"
    "       tmar-admin mark-done COMPANY-DIR --company NN --through MM/DD/YYYY\n";

int usage() {
    std::fputs(USAGE, stderr);
    return 2;
}

// "--capacity 6=5000": file 06 gets room for 5000 records.
admin::Capacities parse_capacities(const std::vector<std::string>& words) {
    admin::Capacities capacities;
    for (size_t i = 0; i < words.size(); ++i) {
        if (words[i] != "--capacity" || i + 1 >= words.size())
            throw admin::SourceError("unexpected argument '" + words[i] + "'");
        const std::string& setting = words[++i];
        size_t equals = setting.find('=');
        auto line = admin::parse_source(setting.substr(0, equals) + " " + (equals == std::string::npos ? "" : setting.substr(equals + 1)),
                                        "--capacity");
        if (equals == std::string::npos || line.empty() || line[0].words.size() != 2)
            throw admin::SourceError("--capacity takes FILE=N, e.g. --capacity 6=5000");
        capacities[static_cast<uint8_t>(line[0].integer(0, 1, 99))] = static_cast<uint32_t>(line[0].integer(1, 0, 10000000));
    }
    return capacities;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    if (words.empty()) return usage();
    const std::string command = words[0];
    try {
        admin::Session session;
        if (command == "build" && words.size() >= 3) {
            admin::build_installation(words[1], words[2], parse_capacities({words.begin() + 3, words.end()}));
            std::printf("Built %s\n", words[2].c_str());
            return 0;
        }
        if (command == "dump" && words.size() == 2) {
            std::fputs(admin::dump_file(words[1]).c_str(), stdout);
            return 0;
        }
        if (command == "check" && words.size() == 2) {
            auto problems = admin::check_company(words[1]);
            for (const std::string& p : problems) std::printf("%s\n", p.c_str());
            if (problems.empty()) std::printf("%s: no problems found\n", words[1].c_str());
            return problems.empty() ? 0 : 1;
        }
        if (command == "rebuild" && (words.size() == 2 || words.size() == 3)) {
            for (const std::string& line : admin::rebuild_indexes(words[1], words.size() == 3 ? words[2] : ""))
                std::printf("%s\n", line.c_str());
            return 0;
        }
        if (command == "mark-done" && words.size() == 6 && words[2] == "--company" && words[4] == "--through") {
            const admin::MarkDoneResult marked = admin::mark_journal_done(words[1], words[3], words[5]);
            std::printf("Company %s: %d journal records through %s marked done (%d were already)\n", words[3].c_str(),
                        marked.marked, words[5].c_str(), marked.already);
            return 0;
        }
        if (command == "export" && words.size() == 2) {
            std::fputs(admin::export_csv(words[1]).c_str(), stdout);
            return 0;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tmar-admin: %s\n", e.what());
        return 1;
    }
    return usage();
}

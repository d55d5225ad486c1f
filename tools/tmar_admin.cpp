// tmar-admin: the administrator's tool. It builds an installation from its text sources,
// prints any of its files back in that form, checks a company's files, rebuilds their key
// indexes, exports records for spreadsheets and scripts and closes a period of the posting
// journal.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "admin/backup.h"
#include "admin/check.h"
#include "admin/dictionary_source.h"
#include "admin/dump.h"
#include "admin/export.h"
#include "admin/installation_builder.h"
#include "admin/mark_done.h"
#include "admin/rebuild.h"
#include "admin/recover.h"
#include "admin/repair.h"
#include "data/station_log.h"
#include "admin/session.h"
#include "admin/stations.h"
#include "sys/system.h"

namespace {

// Printed alone on the error output after a wrong call and ahead of HELP on standard output for
// --help. The forms shown here have to agree with the word counts and fixed option positions that
// main tests, since a call that matches none of them ends in this text.
const char* const USAGE =
    "usage: tmar-admin build SOURCES TARGET [--capacity FILE=N ...]\n"
    "       tmar-admin dump FILE\n"
    "       tmar-admin check INSTALLATION\n"
    "       tmar-admin rebuild INSTALLATION [FILE]\n"
    "       tmar-admin repair INSTALLATION\n"
    "       tmar-admin recover INSTALLATION\n"
    "       tmar-admin export FILE [--format csv|tsv|json]\n"
    "       tmar-admin mark-done INSTALLATION --company NN --through MM/DD/YYYY\n"
    "       tmar-admin backup INSTALLATION TARGET\n"
    "       tmar-admin stations INSTALLATION\n"
    "       tmar-admin --help | --version\n";

// Starts with an empty line because it is printed straight after USAGE.
const char* const HELP =
    "\n"
    "  build    a new installation in TARGET from the text sources in SOURCES\n"
    "  dump     any file of an installation in its source form\n"
    "  check    headers, free records, key indexes, chains and balances of every company;\n"
    "           exit 0 clean, 1 problems found, 3 parts that could not be checked\n"
    "  rebuild  the key index files again from the records (no station may have them open)\n"
    "  repair   header counts, the chains of customers and items, item and customer balances\n"
    "           and the open-item total from the records, each change printed and first written\n"
    "           to TMARREPR.LOG, the records it changes to TMARREPR.DMP; no station may be\n"
    "           signed on\n"
    "  recover  finishes what stations left in flight when they were killed (a posting step,\n"
    "           a key index operation), as the next station to post would; stations may work;\n"
    "           exit 0 when nothing is left, 1 when a step could not be finished here\n"
    "  export   the records of a data file as UTF-8 CSV (default), TSV or JSON\n"
    "  mark-done  the posting journal's records through a date marked done (a period closed)\n"
    "  backup   every file of the installation as text sources in TARGET (a new folder);\n"
    "           'tmar-admin build TARGET NEW' makes the same installation again\n"
    "  stations the stations signed on now: number, process, program, since when\n"
    "\n"
    "Stations may work while dump, export and check read: a record a station holds is read\n"
    "as it stands and named on the error output. See tmar-admin(1) and docs/ADMIN.md.\n";

// These values are what scripts see: check uses all of them but EXIT_USAGE to tell its outcomes
// apart, and the help text documents 0, 1 and 3 for it, so a changed number must be changed there
// too.
constexpr int EXIT_FAILED = 1;  // problems found, or the command could not be done
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_NOT_CHECKED = 3;

// Returns the status as well as printing, so that main can end with "return usage()". The text
// goes to the error output, which keeps it out of a redirected dump or export.
int usage() {
    std::fputs(USAGE, stderr);
    return EXIT_USAGE;
}

// The records that stations held while the tool read them: they were read as they stood, and
// a station may have been changing them.
void report_held_records() {
    // Call this after the reading is done, while the names have been gathered. It writes to the
    // error output, so dumped or exported text stays unmixed, and it leaves the exit status as it
    // is.
    for (const std::string& held : admin::Session::held_while_read())
        std::fprintf(stderr, "tmar-admin: %s was held by a station while it was read\n", held.c_str());
}

// Prints both lists in full before choosing the status, so a run that found problems still shows
// which parts were left unchecked. Also the last step of the repair command.
int check(const std::string& folder) {
    admin::CompanyCheck found = admin::check_installation(folder);
    for (const std::string& p : found.problems) std::printf("%s\n", p.c_str());
    for (const std::string& p : found.not_checked) std::printf("not checked: %s\n", p.c_str());
    report_held_records();
    // Problems outrank unchecked parts: with 2 problems and 1 unchecked part the status is 1, and
    // 3 is returned only when the problem list is empty.
    if (!found.problems.empty()) return EXIT_FAILED;
    if (!found.not_checked.empty()) return EXIT_NOT_CHECKED;
    std::printf("%s: no problems found\n", folder.c_str());
    return 0;
}

// "--capacity 6=5000": file 06 gets room for 5000 records.
admin::Capacities parse_capacities(const std::vector<std::string>& words) {
    admin::Capacities capacities;
    for (size_t i = 0; i < words.size(); ++i) {
        // The second test keeps the read of the next word inside the vector: a closing
        // "--capacity" with no value is refused here as an unexpected argument.
        if (words[i] != "--capacity" || i + 1 >= words.size())
            throw admin::SourceError("unexpected argument '" + words[i] + "'");
        // Steps over the value as well, so the loop's own increment lands on the next option.
        const std::string& setting = words[++i];
        size_t equals = setting.find('=');
        // The first '=' becomes a space so that the parser for source lines can split the setting:
        // "6=5000" is parsed as "6 5000", two words. Without an '=' the whole setting is parsed
        // and the test below refuses it.
        auto line = admin::parse_source(setting.substr(0, equals) + " " + (equals == std::string::npos ? "" : setting.substr(equals + 1)),
                                        "--capacity");
        // The emptiness test must stay ahead of line[0]. Testing for the missing '=' separately
        // matters too, as a quoted "6 5000" would otherwise pass with its two words.
        if (equals == std::string::npos || line.empty() || line[0].words.size() != 2)
            throw admin::SourceError("--capacity takes FILE=N, e.g. --capacity 6=5000");
        // The bounds 1 and 99 for the file number fit the uint8_t it is cast to; raising the upper
        // one past 255 would let the cast cut numbers short.
        capacities[static_cast<uint8_t>(line[0].integer(0, 1, 99))] = static_cast<uint32_t>(line[0].integer(1, 0, admin::MAX_FILE_CAPACITY));
    }
    return capacities;
}

}  // namespace

// Each command is matched by name together with its number of words, and a matching branch returns
// its own exit status. Whatever matches no branch falls through to the usage text at the end.
int main(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    if (words.empty()) return usage();
    ut_log_use_existing_only();
    const std::string command = words[0];
    // Answered before the session is made, so help and the version work without one.
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(USAGE, stdout);
        std::fputs(HELP, stdout);
        return 0;
    }
    if (command == "--version") {
        std::printf("tmar-admin %s\n", TMAR_RELEASE);
        return 0;
    }
    // The library ends the tool only on a fatal stop (a damaged dictionary that asks for more
    // memory than there is): that is a failure, whatever the library's own programs exit with.
    ut_sys_set_terminate_status(EXIT_FAILED);
    try {
        // Made inside the try so that a failure to set it up is reported like any other. It lives
        // until the chosen command has returned.
        admin::Session session;
        if (command == "build" && words.size() >= 3) {
            // With exactly three words the range is empty and no capacities are set. The options
            // are parsed before the build is entered, so a mistyped one stops the command before
            // the build begins.
            admin::build_installation(words[1], words[2], parse_capacities({words.begin() + 3, words.end()}));
            std::printf("Built %s\n", words[2].c_str());
            return 0;
        }
        if (command == "dump" && words.size() == 2) {
            // The whole text is made before any of it is written, so a dump that throws leaves
            // standard output empty.
            std::fputs(admin::dump_file(words[1]).c_str(), stdout);
            report_held_records();
            return 0;
        }
        if (command == "check" && words.size() == 2) return check(words[1]);
        if (command == "stations" && words.size() == 2) {
            std::fputs(admin::list_signed_on_stations(words[1]).c_str(), stdout);
            return 0;
        }
        if (command == "backup" && words.size() == 3) {
            std::vector<std::string> written = admin::back_up_installation(words[1], words[2]);
            report_held_records();
            std::printf("Backed up %s into %s: %zu sources\n", words[1].c_str(), words[2].c_str(), written.size());
            return 0;
        }
        if (command == "repair" && words.size() == 2) {
            const std::vector<std::string> made = admin::repair_installation(words[1]);
            for (const std::string& line : made) std::printf("repaired: %s\n", line.c_str());
            if (made.empty()) std::printf("Nothing to repair.\n");
            // The exit status tells the state after the repair, not whether anything was changed:
            // problems that remain give 1 even if repairs were made.
            return check(words[1]);
        }
        if (command == "recover" && words.size() == 2) {
            const admin::RecoveryDone done = admin::recover_installation(words[1]);
            for (const std::string& line : done.lines) std::printf("%s\n", line.c_str());
            return done.left == 0 ? 0 : EXIT_FAILED;
        }
        if (command == "rebuild" && (words.size() == 2 || words.size() == 3)) {
            for (const std::string& line : admin::rebuild_indexes(words[1], words.size() == 3 ? words[2] : ""))
                std::printf("%s\n", line.c_str());
            return 0;
        }
        // The options are recognised only in this order; with --through first the call ends in the
        // usage text.
        if (command == "mark-done" && words.size() == 6 && words[2] == "--company" && words[4] == "--through") {
            const admin::MarkDoneResult marked = admin::mark_journal_done(words[1], words[3], words[5]);
            std::printf("Company %s: %d journal records through %s marked done (%d were already)\n", words[3].c_str(),
                        marked.marked, words[5].c_str(), marked.already);
            return 0;
        }
        if (command == "export" && (words.size() == 2 || (words.size() == 4 && words[2] == "--format"))) {
            // An unsuitable format name can stop the command here, before the data file is read.
            admin::ExportFormat format = words.size() == 4 ? admin::export_format_named(words[3]) : admin::ExportFormat::CSV;
            std::fputs(admin::export_records(words[1], format).c_str(), stdout);
            report_held_records();
            return 0;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tmar-admin: %s\n", e.what());
        // An exception during check means the check did not finish, which is not the same as
        // finding problems, so it gives 3; the other commands give 1.
        return command == "check" ? EXIT_NOT_CHECKED : EXIT_FAILED;
    }
    // Reached by an unknown command or a wrong number of words: "dump" without a file ends here
    // with status 2.
    return usage();
}

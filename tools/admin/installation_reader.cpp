/*
 * Turns the installation's binary files back into the structures of the text sources. Each reader
 * loads a file as fixed-length records, checks that the records it must have are there, and cuts
 * the texts and numbers out at their offsets. Tables with a header in record 0 go through
 * read_table, while stations, messages and company files have layouts of their own. Stations hold
 * full terminal descriptions in the file, so the reader has to find out which of them share a
 * terminal type.
 */
#include "admin/installation_reader.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "admin/printer_record.h"
#include "admin/record_file.h"
#include "data/auth.h"
#include "menu/message.h"
#include "platform/bytes.h"
#include "sys/config.h"
#include "sys/file_header.h"
#include "sys/station_record.h"

namespace admin {

namespace {

// The terminal description of a station record: everything but its dates.
Record description_of(const Record& record) {
    // Works on a copy with both dates zeroed, so that stations with the same terminal compare
    // equal although their working dates differ.
    Record d = record;
    std::memset(d.data() + ST_WORKING_DATE, 0, ST_DATE_SIZE);
    std::memset(d.data() + ST_WORKING_DATE_SET_ON, 0, ST_DATE_SIZE);
    return d;
}

// An empty or all-blank name counts as undefined too, since find_first_not_of finds nothing in
// either.
bool is_undefined(const Record& record) {
    std::string name = text_at(record, ST_TERMINAL_NAME, STATION_TEXT_SLOT);
    return name == UNDEFINED_TERMINAL || name.find_first_not_of(' ') == std::string::npos;
}

}  // namespace

// The header decides how much is returned: in a file of 10 records with highest used 4, records 1
// to 4 come back, record 1 at index 0. Highest used 0 gives an empty table; a number beyond the
// file is an error.
std::vector<Record> read_table(const std::string& path, size_t record_size) {
    std::vector<Record> records = read_record_file(path, record_size);
    if (records.empty()) throw SourceError(path + ": holds no header");
    uint32_t last = tmar::get_be32(records[0].data() + FH_HIGHEST_USED);
    if (last >= records.size())
        throw SourceError(path + ": its header names record " + std::to_string(last) + ", beyond the file's end");
    return std::vector<Record>(records.begin() + 1, records.begin() + 1 + last);
}

// terminals and installation.terminals must be in step on entry and are extended together, as one
// index t serves both. Station s is stored in record s + 1, behind record 0.
void read_station_config(const std::string& path, InstallationSource& installation, std::vector<Record>& terminals) {
    std::vector<Record> records = read_record_file(path, STATION_RECORD_SIZE);
    if (records.size() < static_cast<size_t>(STATION_COUNT) + 1)
        throw SourceError(path + ": holds " + std::to_string(records.size()) + " records, fewer than the 32 stations need");
    for (int s = 0; s < STATION_COUNT; ++s) {
        const Record& record = records[s + 1];
        if (is_undefined(record)) {
            installation.stations[s] = UNDEFINED_TERMINAL;
            continue;
        }
        std::string name = text_at(record, ST_TERMINAL_NAME, STATION_TEXT_SLOT);
        Record description = description_of(record);
        // A station takes over an earlier type only when both that type's name and its description
        // match; otherwise t ends at terminals.size() and a new type is added.
        size_t t = 0;
        while (t < terminals.size() && !(installation.terminals[t].name == name && terminals[t] == description)) ++t;
        if (t == terminals.size()) {
            // Two stations of one name but different descriptions become two terminal types.
            std::string type = name;
            // Counts up from 2 until the name is unused: with "ALPHA" taken the type becomes
            // "ALPHA 2", and with that taken too, "ALPHA 3". Stations refer to types by name, so
            // names must stay distinct.
            for (int n = 2; std::any_of(installation.terminals.begin(), installation.terminals.end(),
                                        [&](const TerminalTypeSource& x) { return x.name == type; });
                 ++n)
                type = name + " " + std::to_string(n);
            // The settings stay empty here; format_installation makes their text from the record
            // kept in terminals.
            installation.terminals.push_back({type, "", {}});
            terminals.push_back(description);
        }
        installation.stations[s] = installation.terminals[t].name;
    }
    for (size_t r = PRINTER_RECORD_BASE; r < records.size(); ++r) {
        // A record of zeros is an unused printer place.
        if (std::all_of(records[r].begin(), records[r].end(), [](uint8_t b) { return b == 0; })) continue;
        // The place gives the number: the record after PRINTER_RECORD_BASE is printer 1, the next
        // one printer 2, while the base record itself stands for printer 99.
        int number = static_cast<int>(r) - PRINTER_RECORD_BASE;
        installation.printers.push_back(printer_source(number == 0 ? 99 : number, records[r]));
    }
}

void read_application_table(const std::string& path, InstallationSource& installation) {
    for (const Record& record : read_table(path, APPL_RECORD_SIZE)) {
        ApplicationSource a;
        a.code = text_at(record, APPL_CODE, APPL_CODE_SIZE);
        // The company codes lie side by side, one of APPL_COMPANY_SIZE bytes per station.
        for (int s = 0; s < STATION_COUNT; ++s) a.companies[s] = text_at(record, APPL_COMPANIES + APPL_COMPANY_SIZE * s, APPL_COMPANY_SIZE);
        installation.applications.push_back(a);
    }
}

void read_path_table(const std::string& path, InstallationSource& installation) {
    for (const Record& record : read_table(path, PATH_RECORD_SIZE)) installation.paths.push_back(text_at(record, 0, PATH_RECORD_SIZE));
}

// Works in two passes: the first collects every record that another one links to, the second makes
// a message of each remaining record and follows its links. If record 5 links to 8 and 8 to none,
// the result is message 5 with two lines and no message 8.
std::vector<MessageSource> read_message_file(const std::string& path) {
    std::vector<Record> records = read_record_file(path, MESSAGE_RECORD_SIZE);
    if (records.empty()) throw SourceError(path + ": holds no header");
    // Records reached as further lines of another message are not messages of their own.
    std::set<uint32_t> continuation;
    for (size_t n = 1; n < records.size(); ++n)
        if (uint32_t next = tmar::get_be32(records[n].data() + MR_NEXT)) continuation.insert(next);
    // A header number beyond the end is cut to the last record here, where read_table would refuse
    // the file.
    uint32_t last = std::min<uint32_t>(tmar::get_be32(records[0].data() + FH_HIGHEST_USED), static_cast<uint32_t>(records.size() - 1));
    std::vector<MessageSource> messages;
    for (uint32_t n = 1; n <= last; ++n) {
        const Record& record = records[n];
        if (record[MR_TYPE] == 0 || continuation.count(n)) continue;
        MessageSource m;
        m.number = static_cast<int>(n);
        m.type = static_cast<char>(record[MR_TYPE]);
        m.display = record[MR_DISPLAY] == MESSAGE_WINDOW ? 'W' : ' ';
        m.lines.push_back(text_at(record, MR_TEXT, MR_TEXT_SIZE));
        std::set<uint32_t> seen{n};
        // The bounds test stands before the insert and the use of records[next]. seen starts with
        // the message's own record, so a chain that leads back to itself ends instead of running
        // forever; a link beyond the file ends it as well.
        for (uint32_t next = tmar::get_be32(record.data() + MR_NEXT); next && next < records.size() && seen.insert(next).second;
             next = tmar::get_be32(records[next].data() + MR_NEXT))
            m.lines.push_back(text_at(records[next], MR_TEXT, MR_TEXT_SIZE));
        messages.push_back(m);
    }
    return messages;
}

// The application and company code are taken from the caller. The name may fill the room up to the
// edition text, hence its length CR_EDITION - CR_NAME.
CompanySource read_company_file(const std::string& path, const std::string& application, const std::string& code) {
    std::vector<Record> records = read_record_file(path, COMPANY_RECORD_SIZE);
    if (records.size() <= COMPANY_CODES_RECORD) throw SourceError(path + ": holds fewer than its three records");
    CompanySource company;
    company.application = application;
    company.code = code;
    company.name = text_at(records[0], CR_NAME, CR_EDITION - CR_NAME);
    company.edition = text_at(records[0], CR_EDITION, CR_EDITION_SIZE);
    std::memcpy(company.program_paths.data(), records[COMPANY_PATHS_RECORD].data(), company.program_paths.size());
    // Codes are two bytes each, high byte first: code 3 is at offsets 6 and 7. The program paths
    // above are single bytes and can be copied as they are.
    for (size_t n = 0; n < company.codes.size(); ++n) company.codes[n] = tmar::get_be16(records[COMPANY_CODES_RECORD].data() + 2 * n);
    return company;
}

}  // namespace admin

/*
 * Builds installation files in memory as lists of zero-filled records and hands each list to
 * write_record_file in one call. In the tables, the message file and the help file, record 0 is a
 * header with counts, so entry 1 lands in record 1. The station configuration leaves record 0
 * zeroed, and a company file uses it for the company's own data. Invalid stations, messages and
 * help texts throw std::invalid_argument before anything is written.
 */
#include "config_writer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <tuple>

#include "admin/record_file.h"
#include "data/auth.h"
#include "menu/message.h"
#include "platform/bytes.h"
#include "sys/config.h"
#include "sys/file_header.h"
#include "sys/station_record.h"

namespace admin {

namespace {

void put_slot(Bytes& record, int offset, const std::string& text) { put_text(record, offset, STATION_TEXT_SLOT, text); }

// Record 0 of a table whose records 1 to `count` are all in use.
void put_full_header(Bytes& record, uint32_t count) {
    // A table of 3 records gets next free 4 and the value 3 for the other counts: it is full, and
    // the next free number lies just past the capacity.
    tmar::put_be32(record.data() + FH_NEXT_FREE, count + 1);
    tmar::put_be32(record.data() + FH_IN_USE, count);
    tmar::put_be32(record.data() + FH_CAPACITY, count);
    tmar::put_be32(record.data() + FH_HIGHEST_USED, count);
}

// The fields every terminal description has: its name, the station's dates, the video mode.
Bytes station_record(const std::string& terminal_name, const std::string& working_date, uint8_t video_mode) {
    Bytes record(STATION_RECORD_SIZE, 0);
    put_slot(record, ST_TERMINAL_NAME, terminal_name);
    put_text(record, ST_WORKING_DATE, ST_DATE_SIZE, working_date);
    record[ST_VIDEO_MODE] = video_mode;
    return record;
}

}  // namespace

Bytes undefined_station_record() { return station_record("UNDEFINED", "", 0); }

void write_station_config(const std::string& path, const std::vector<StationEntry>& stations,
                          const std::vector<PrinterEntry>& printers) {
    // Each station starts as undefined and is then overwritten by its entry, so a station without
    // an entry still has a record. Station 0 uses record 1.
    std::vector<Bytes> records(STATION_COUNT + 1, undefined_station_record());
    records[0] = Bytes(STATION_RECORD_SIZE, 0);
    for (const StationEntry& entry : stations) {
        // Checked before indexing. The size test keeps all station records equally long, as their
        // place in the file depends on it.
        if (entry.station < 0 || entry.station >= STATION_COUNT || entry.record.size() != STATION_RECORD_SIZE)
            throw std::invalid_argument("station record out of range");
        records[entry.station + 1] = entry.record;
    }
    for (const PrinterEntry& printer : printers) {
        // Printer 99 uses record 33, the record of printer 0.
        size_t number = PRINTER_RECORD_BASE + (printer.printer == 99 ? 0 : printer.printer);
        // The file grows only as far as the highest printer given. With printer 2 alone, records
        // 33 and 34 are filled with zeros and record 35 holds its definition.
        if (records.size() <= number) records.resize(number + 1, Bytes(STATION_RECORD_SIZE, 0));
        records[number] = printer.record;
    }
    write_record_file(path, records);
}

// record_size shapes record 0 only. The other records are passed on as they are, so the caller
// must supply each one at that length.
void write_table(const std::string& path, const std::vector<Bytes>& records, size_t record_size) {
    std::vector<Bytes> all(1, Bytes(record_size, 0));
    put_full_header(all[0], static_cast<uint32_t>(records.size()));
    all.insert(all.end(), records.begin(), records.end());
    write_record_file(path, all);
}

void write_application_table(const std::string& path, const std::vector<ApplicationEntry>& applications) {
    std::vector<Bytes> records(1, Bytes(APPL_RECORD_SIZE, 0));
    put_full_header(records[0], static_cast<uint32_t>(applications.size()));
    for (const ApplicationEntry& entry : applications) {
        Bytes record(APPL_RECORD_SIZE, 0);
        put_text(record, APPL_CODE, APPL_CODE_SIZE, entry.application);
        // Each station has a fixed column in the row: the company of station 3 starts three widths
        // after APPL_COMPANIES.
        for (int station = 0; station < STATION_COUNT; ++station)
            put_text(record, APPL_COMPANIES + APPL_COMPANY_SIZE * station, APPL_COMPANY_SIZE, entry.companies[station]);
        records.push_back(record);
    }
    write_record_file(path, records);
}

void write_path_table(const std::string& path, const std::vector<std::string>& directories) {
    std::vector<Bytes> records(1, Bytes(PATH_RECORD_SIZE, 0));
    // An entry's position in the list is its path index, the number that a company's program_paths
    // refer to, so reordering the list changes where programs are looked for.
    put_full_header(records[0], static_cast<uint32_t>(directories.size()));
    for (const std::string& directory : directories) {
        Bytes record(PATH_RECORD_SIZE, 0);
        put_text(record, 0, PATH_RECORD_SIZE, directory);
        records.push_back(record);
    }
    write_record_file(path, records);
}

void write_message_file(const std::string& path, const std::vector<MessageEntry>& messages) {
    // The highest number must be known first: records 1 to that number are kept for first lines,
    // and continuation records are appended behind them. Numbers without a message keep a zeroed
    // record.
    int highest = 0;
    for (const MessageEntry& message : messages) highest = std::max(highest, message.number);
    std::vector<Bytes> records(static_cast<size_t>(highest) + 1, Bytes(MESSAGE_RECORD_SIZE, 0));
    put_full_header(records[0], static_cast<uint32_t>(highest));
    for (const MessageEntry& message : messages) {
        // Number 0 would overwrite the header, and the line count is stored in a single byte,
        // hence 255.
        if (message.number < 1 || message.lines.empty() || message.lines.size() > 255)
            throw std::invalid_argument("message without a number or lines");
        size_t at = static_cast<size_t>(message.number);
        for (size_t line = 0; line < message.lines.size(); ++line) {
            // Each record of a chain repeats the type, the display mode and the total number of
            // lines. With 3 as the highest number and three lines in message 2, the first such
            // chain runs through records 2, 4 and 5.
            Bytes& record = records[at];
            record[MR_TYPE] = static_cast<uint8_t>(message.type);
            record[MR_DISPLAY] = static_cast<uint8_t>(message.display);
            record[MR_LINE_COUNT] = static_cast<uint8_t>(message.lines.size());
            put_text(record, MR_TEXT, MR_TEXT_SIZE, message.lines[line]);
            // The last line leaves its link at zero, which no continuation record can have as its
            // number.
            if (line + 1 == message.lines.size()) break;
            at = records.size();
            // The link is written before the append, because emplace_back may move the records and
            // leave this reference dangling. The next pass fetches it anew.
            tmar::put_be32(record.data() + MR_NEXT, static_cast<uint32_t>(at));
            records.emplace_back(MESSAGE_RECORD_SIZE, 0);
        }
    }
    write_record_file(path, records);
}

void write_company_file(const std::string& path, const CompanyEntry& company) {
    Bytes record(COMPANY_RECORD_SIZE, 0);
    put_text(record, CR_COMPANY_CODE, CR_NAME - CR_COMPANY_CODE, company.code);
    put_text(record, CR_NAME, CR_EDITION - CR_NAME, company.name);
    // The field runs to the end of the record, but the text itself is cut to CR_EDITION_SIZE
    // first.
    put_text(record, CR_EDITION, COMPANY_RECORD_SIZE - CR_EDITION, company.edition.substr(0, CR_EDITION_SIZE));
    Bytes paths(COMPANY_RECORD_SIZE, 0);
    // Byte n holds the path index of program n.
    std::copy(company.program_paths.begin(), company.program_paths.end(), paths.begin());
    Bytes codes(COMPANY_RECORD_SIZE, 0);
    // Code n takes two bytes at 2 * n, high byte first: code 107 is in bytes 214 and 215.
    for (int n = 0; n < AUTH_CODE_COUNT; ++n) tmar::put_be16(codes.data() + 2 * n, company.codes[n]);
    write_record_file(path, {record, paths, codes});
}

void write_help_file(const std::string& path, std::vector<HelpEntry> texts) {
    constexpr int HELP_RECORD_SIZE = 70;
    constexpr int HELP_TEXT = 8;
    // Record order follows this key order, and the lines of one text stay together because the
    // texts are sorted before they are split. Two texts with equal keys may come out in either
    // order.
    std::sort(texts.begin(), texts.end(), [](const HelpEntry& a, const HelpEntry& b) {
        return std::tie(a.program, a.section, a.kind, a.data_number) < std::tie(b.program, b.section, b.kind, b.data_number);
    });
    std::vector<Bytes> records(1, Bytes(HELP_RECORD_SIZE, 0));
    for (const HelpEntry& text : texts) {
        if (text.lines.empty() || text.lines.size() > 255) throw std::invalid_argument("help text without lines");
        for (size_t line = 0; line < text.lines.size(); ++line) {
            Bytes record(HELP_RECORD_SIZE, 0);
            record[0] = text.program;
            record[1] = text.section;
            record[2] = static_cast<uint8_t>(text.kind);
            tmar::put_be16(record.data() + 4, text.data_number);
            // Lines count from 1 and carry the total: three lines are marked 1 of 3, 2 of 3 and 3
            // of 3. Both numbers are single bytes, hence the limit of 255.
            record[6] = static_cast<uint8_t>(line + 1);
            record[7] = static_cast<uint8_t>(text.lines.size());
            // Text beyond 60 characters is cut. With the 8 bytes before it, it ends at byte 68 of
            // 70, and a shorter line leaves zeros behind it.
            std::memcpy(record.data() + HELP_TEXT, text.lines[line].data(), std::min<size_t>(text.lines[line].size(), 60));
            records.push_back(record);
        }
    }
    // Filled last, when the number of lines is known; record 0 itself is not counted.
    put_full_header(records[0], static_cast<uint32_t>(records.size() - 1));
    write_record_file(path, records);
}

}  // namespace admin

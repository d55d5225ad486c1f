// Report output to a file: lines per second of a 10,000-line report printed through a print
// layout (the detail section of the test layout of tests/form/layouts/TMAR0090.txt, one line per
// call, each line formatted from its bound values and written through the service layer),
// against writing the same text with buffered stdio, in one run. Prints both and the ratio.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "admin/layout_source.h"
#include "admin/source_reader.h"
#include "form/layout_print.h"
#include "form/report.h"
#include "layout/layout.h"
#include "sys/program_context.h"

namespace fs = std::filesystem;

namespace {

constexpr int LINES = 10000;
constexpr int16_t DETAIL = 2;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "report output benchmark: %s\n", what);
    std::exit(1);
}

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
    const fs::path directory = fs::temp_directory_path() / ("tmar-bench-report-" + std::to_string(std::random_device{}()));
    fs::create_directories(directory);
    const std::string prefix = directory.string() + "/";
    setenv("AFILES", prefix.c_str(), 1);
    setenv("AUSER", prefix.c_str(), 1);
    admin::write_layout_file(prefix + "TMAR01PL.DAT",
                             admin::read_layout_source(std::string(TMAR_SOURCE_DIR) + "/tests/form/layouts/TMAR0090.txt"));
    ut_prog_identify("TMAR", 90, "02.02", "Report Benchmark");
    std::snprintf(g_program.company, sizeof g_program.company, "01");
    ut_layout_reset();
    ut_rpt_reset();
    g_layout_number = 1;
    if (ut_layout_load() != 0) fail("the test layout does not load");
    int16_t line = 0;
    char name[21] = "";
    double amount = 0;
    ut_form_bind('R', DETAIL, 1, &line);
    ut_form_bind('R', DETAIL, 2, name);
    ut_form_bind('R', DETAIL, 3, &amount);

    const std::string report = prefix + "REPORT.TXT";
    std::ofstream(report).close();
    g_report.destination = REPORT_FILE;
    std::snprintf(g_report.file_name, sizeof g_report.file_name, "%s", report.c_str());
    g_report.file_handle = REPORT_FILE_CLOSED;
    if (ut_rpt_start() != 0) fail("the report file does not open");
    g_report.polling = 0;

    const auto engine_start = std::chrono::steady_clock::now();
    for (int i = 1; i <= LINES; ++i) {
        line = static_cast<int16_t>(i % 10000);
        std::snprintf(name, sizeof name, "Item %05d", i);
        amount = i * 10.25;
        // Negative: no keyboard check after the line.
        ut_layout_print(-DETAIL, 0, PRINT_NORMAL);
    }
    ut_rpt_finish();
    const double engine_seconds = seconds_since(engine_start);
    ut_rpt_close();

    // The same text, line by line, through buffered stdio.
    const std::string text = read_all(report);
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start + 1));
    if (lines.size() < LINES) fail("the report is short");
    const auto stdio_start = std::chrono::steady_clock::now();
    FILE* out = std::fopen((prefix + "STDIO.TXT").c_str(), "wb");
    if (out == nullptr) fail("the stdio file does not open");
    for (const std::string& l : lines) std::fputs(l.c_str(), out);
    std::fclose(out);
    const double stdio_seconds = seconds_since(stdio_start);
    if (read_all(prefix + "STDIO.TXT") != text) fail("the two files differ");

    // Both count every line of the file, the page's padding at the end included.
    const double count = static_cast<double>(lines.size());
    const double engine_rate = count / engine_seconds;
    const double stdio_rate = count / stdio_seconds;
    std::printf("layout report to a file: %zu lines in %.4f s, %.0f lines/s\n", lines.size(), engine_seconds, engine_rate);
    std::printf("buffered stdio, same text: %zu lines in %.4f s, %.0f lines/s\n", lines.size(), stdio_seconds, stdio_rate);
    std::printf("ratio stdio / layout report: %.1f\n", stdio_rate / engine_rate);
    fs::remove_all(directory);
    return 0;
}

// Eight stations posting documents to the same few customers at once, each in its own
// process with its own files open: afterwards every customer holds exactly what was posted to
// it, and the chains, item balances and the open-item total are sound.
#include <gtest/gtest.h>

#include "posting/posting_support.h"
#include "posting/stations_support.h"

namespace {

using posting_test::PostingCompany;

constexpr int STATIONS = 8;
constexpr int MOST_LINES = 1500;
constexpr uint32_t ROOM = STATIONS * (MOST_LINES + 5);

TEST(PostingStations, EightStationsPostingToTheSameCustomersKeepEveryTotal) {
    PostingCompany company(posting_test::standard_customers(),
                           {{OPEN_ITEM_FILE, ROOM}, {ITEM_TRANSACTION_FILE, ROOM}, {POSTING_JOURNAL_FILE, ROOM}});
    posting_test::StationsRun run{std::vector<std::string>(STATIONS, company.folder()), company.folder()};
    run.most_lines = MOST_LINES;
    EXPECT_GT(posting_test::expect_stations_post_exactly(run, company.folder()), STATIONS * 10);
    EXPECT_EQ(company.check(), std::vector<std::string>{});
}

}  // namespace

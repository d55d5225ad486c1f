#include "admin/session.h"

#include <cstdio>

#include "menu/message.h"

namespace admin {

Session::Session() {
    ut_msg_set_observer([](const ShownMessage& shown) {
        std::fprintf(stderr, "message %d at location %d%s%s\n", shown.number, shown.location,
                     shown.argument.text && *shown.argument.text ? ": " : "",
                     shown.argument.text ? shown.argument.text : "");
    });
}

Session::~Session() { ut_msg_set_observer(nullptr); }

}  // namespace admin

// The tests that measure the program run a few at a time under scripts/test, each on a group of
// processors of its own, so that each program has what a machine of that size gives it and
// nothing of its neighbours. ctest hands each such test one group: a resource of the type
// "processors" whose id names the processors ("cpus_4_5_6_7"), given to the test as
// CTEST_RESOURCE_GROUP_0_PROCESSORS=id:cpus_4_5_6_7,slots:1. The test binary keeps itself to
// them before anything starts, so the virtual display, the services and the program it launches
// keep to them too. Without the resource (a developer's ctest, or the test binary run by hand)
// nothing changes.
#include <cstdio>
#include <cstdlib>
#include <sched.h>
#include <string>
#include <string_view>

namespace {

// The processors an id such as "cpus_4_5_6_7" names; empty for any other text.
cpu_set_t processorsNamedBy(std::string_view grant, int& count) {
    cpu_set_t set;
    CPU_ZERO(&set);
    count = 0;
    constexpr std::string_view idKey = "id:cpus";
    const auto at = grant.find(idKey);
    if (at == std::string_view::npos) {
        return set;
    }
    std::string_view rest = grant.substr(at + idKey.size());
    while (!rest.empty() && rest.front() == '_') {
        rest.remove_prefix(1);
        int cpu = 0;
        std::size_t digits = 0;
        while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9' && cpu < CPU_SETSIZE) {
            cpu = cpu * 10 + (rest[digits] - '0');
            ++digits;
        }
        if (digits == 0 || cpu >= CPU_SETSIZE) {
            count = 0;
            CPU_ZERO(&set);
            return set;
        }
        CPU_SET(cpu, &set);
        ++count;
        rest.remove_prefix(digits);
    }
    return set;
}

[[maybe_unused]] const bool keptToItsProcessors = [] {
    const char* grant = std::getenv("CTEST_RESOURCE_GROUP_0_PROCESSORS");
    if (!grant) {
        return false;
    }
    int count = 0;
    const cpu_set_t set = processorsNamedBy(grant, count);
    if (count == 0 || sched_setaffinity(0, sizeof set, &set) != 0) {
        // A figure measured on processors shared with a neighbour would say nothing true.
        std::fprintf(stderr, "cannot keep to the processors ctest granted: %s\n", grant);
        std::abort();
    }
    return true;
}();

} // namespace

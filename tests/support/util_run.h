#pragma once
// papyron-util run in-process on a command line, its output and errors kept as strings.
//
//   TempBase temp;  temp.write({...});
//   UtilRun run = run_util_on({"list", "--json", "-d", temp.dir()});
//   EXPECT_EQ(run.status, 0);  auto doc = nlohmann::json::parse(run.out);
#include <initializer_list>
#include <string>
#include <vector>

#include "util/command.h"

struct UtilRun {
    int status = -1;
    std::string out;
    std::string err;
};

inline UtilRun run_util_on(std::vector<std::string> args, const char* pcplus = nullptr) {
    args.insert(args.begin(), "papyron-util");
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    UtilRun run;
    {
        Output out(run.out);
        run.status = run_util(static_cast<int>(argv.size()), argv.data(), out, run.err, pcplus);
    }
    return run;
}

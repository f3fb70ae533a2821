// modules_web.cpp - the browser page has no modules: its one back end is linked in
// (backends/web.cpp), and the chart, which needs cairo, is not part of the page.
#include "modules.h"

void* moduleLoad(const char* name, ModuleFailure& failure, std::string& error) {
    failure = ModuleFailure::missing;
    error = std::string(name) + ": the page loads no modules";
    return nullptr;
}

void* moduleEntry(const char* name, const char* /*entry*/, ModuleFailure& failure, std::string& error) {
    failure = ModuleFailure::missing;
    error = std::string(name) + ": the page has no chart (it needs cairo, which the page is built without)";
    return nullptr;
}

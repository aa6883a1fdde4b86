#include "update/selfreplace.h"

namespace launcher {

namespace {

// Inside double quotes cmd still expands "%" in a batch file, and "%%" is its
// escape. The other characters cmd treats specially (& | < > ^ and blanks) are
// literal inside quotes, and "!" matters only with delayed expansion, which a
// plain batch run does not turn on. Windows file names cannot hold a double quote.
std::string batchQuoted(const std::string &name)
{
    std::string out = "\"";
    for (const char c : name) {
        if (c == '%')
            out += "%%";
        else
            out += c;
    }
    out += '"';
    return out;
}

// Single quotes keep every byte literal in sh; a quote itself closes the string,
// adds an escaped quote and opens it again.
std::string shQuoted(const std::string &name)
{
    std::string out = "'";
    for (const char c : name) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    out += '\'';
    return out;
}

} // namespace

std::string updatedProgramName(const std::string &programNameUtf8)
{
    return std::string(kUpdatedPrefix) + programNameUtf8;
}

std::string batchScriptUtf8(const std::string &programNameUtf8)
{
    const std::string oldName = batchQuoted(programNameUtf8);
    const std::string newName = batchQuoted(updatedProgramName(programNameUtf8));
    const std::string tempName = batchQuoted(std::string(kUpdateTempFileName));
    const std::string lines[] = {
        "@echo off",
        "taskkill /f /im " + newName,
        "del " + oldName,
        "ren " + tempName + " " + newName,
        "start \"\" " + newName,
        "del %0",
        "exit",
    };
    std::string script;
    for (const std::string &line : lines) {
        if (!script.empty())
            script += "\r\n";
        script += line;
    }
    return script;
}

std::string posixScriptUtf8(const std::string &programName, const std::string &programDir,
                            const std::string &tempPath)
{
    const std::string newPlain = updatedProgramName(programName);
    const std::string oldName = shQuoted(programName);
    const std::string newName = shQuoted(newPlain);
    const std::string tempName = shQuoted(tempPath.empty() ? std::string(kUpdateTempFileName) : tempPath);

    std::string script = "#!/bin/sh\n";
    std::string self = "\"$0\"";
    if (!programDir.empty()) {
        // Every name below is the program folder's, not the folder the script was started in.
        script += "case $0 in /*) self=$0 ;; *) self=$(pwd)/$0 ;; esac\n";
        script += "cd -- " + shQuoted(programDir) + " || exit 1\n";
        self = "\"$self\"";
    }
    // End running copies of the new program file. Linux keeps only 15 bytes of a process
    // name, so pkill -x cannot see a long name; /proc tells which process runs that very
    // file, and comparing files costs no process per entry.
    script += "if [ -e " + newName +
              " ]; then if [ -d /proc/self ]; then for p in /proc/[0-9]*; do [ \"$p/exe\" -ef " + newName +
              " ] && kill -9 \"${p#/proc/}\" 2>/dev/null; done; "
              "elif command -v pkill >/dev/null 2>&1; then pkill -9 -x -- " +
              newName + " 2>/dev/null; fi; fi\n";
    script += "rm -f -- " + oldName + "\n";
    // Like ren, the rename leaves an existing file of the new name alone.
    script += "if [ ! -e " + newName + " ] && [ ! -h " + newName + " ]; then mv -- " + tempName + " " +
              newName + "; fi\n";
    script += "chmod u+x " + newName + " 2>/dev/null; if command -v setsid >/dev/null 2>&1; then setsid ./" +
              newName + " </dev/null >/dev/null 2>&1 & else nohup ./" + newName +
              " </dev/null >/dev/null 2>&1 & fi\n";
    script += "rm -f -- " + self + "\n";
    script += "exit 0\n";
    return script;
}

} // namespace launcher

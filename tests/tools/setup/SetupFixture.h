// A program folder for the setup tests: dll.ini, language.ini with two
// languages, skins "default" and "blue" (with preview and colours), a file
// beside them, no sound card mixers, scripted message boxes.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "media/mixer/FakeMixer.h"
#include "platform/win/ScriptedMessageBoxes.h"
#include "support/TempDir.h"
#include "tools/setup/SetupContext.h"

namespace setuptest {

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& text);
// Lines of a settings file that differ between two texts ("-old" / "+new").
std::vector<std::string> ChangedLines(const std::string& before, const std::string& after);
std::string ArtifactsFolder();

class SetupFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string Dll() const { return folder_.Str() + "dll.ini"; }
    std::string Lang() const { return folder_.Str() + "language.ini"; }

    TempDir folder_;
    SetupContext context_;
    mixertest::FakeMixerSystem mixers_;
    win::ScriptedMessageBoxes boxes_;
};

}  // namespace setuptest

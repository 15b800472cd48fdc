// The headless front end: an in-process script must end as the real binary ends
// on the same keys from standard input, with the same screen and exit code.
#include <gtest/gtest.h>

#include <string>

#include "support/ProgramSupport.h"

class HeadlessEnds : public WorkFolderTest {
 protected:
  struct End {
    int Code;
    std::string Screen;
  };
  static End InProcess(const std::string& keys) {
    ProgramEnd end = RunScript(keys);
    return {end.Code, ScreenText()};
  }
  static End Binary(const std::string& keys) {
    BinaryEnd end = RunBinary(keys);
    return {end.Code, end.Out};
  }
};

TEST_F(HeadlessEnds, AScriptEndsAsTheRealBinaryDoesOnTheSameKeys) {
  WritePatternFile("PT1.BMP", 100);
  const std::pair<const char*, std::string> cases[] = {
      {"Q", "q"},
      {"Ctrl-C in a prompt", "z1\x03" "5\r"},
      {"Ctrl-C at the menu", "\x03q"},
      {"input running out", "z"},
      {"a run-time error", "zabc\r"},
  };
  for (const auto& [name, keys] : cases) {
    End binary = Binary(keys);
    End inProcess = InProcess(keys);
    EXPECT_EQ(inProcess.Code, binary.Code) << name;
    EXPECT_EQ(inProcess.Screen, binary.Screen) << name;
  }
}

TEST_F(HeadlessEnds, CtrlCEndsWithTheInterruptCodeAndNoKeyAfterItIsRead) {
  WritePatternFile("PT1.BMP", 100);
  ProgramEnd end = RunScript("z1\x03" "5\r");
  EXPECT_EQ(end.Code, 130);
  EXPECT_NE(ScreenText().find("Set Z-Scale (0..2): 1\n"), std::string::npos) << ScreenText();
}

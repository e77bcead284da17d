// The caller's line as the programs the door starts see it.
#pragma once

namespace nimb {

// The caller's line as a program that keeps it (*H) inherits it.
class ProgramLine {
 public:
  virtual ~ProgramLine() = default;
  // Lets programs inherit the line (true) or takes it back for the door (false).
  virtual void ShareWithProgram(bool shared) = 0;
  // The descriptor a program that keeps the line finds it on besides its standard streams; -1
  // when there is none (no line, or the line is the standard streams themselves).
  virtual int ProgramDescriptor() const = 0;
};

}  // namespace nimb

/* The least a program can do: start and end. The baseline of the start-up
 * bench (command_start_bench.cpp): what the system takes to start any
 * program at all on this machine, measured in the same run. */
int main(void) {
    return 0;
}

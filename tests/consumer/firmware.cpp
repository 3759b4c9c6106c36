// The consumer's own program, built with the consumer's flags alone.
int main()
{
    return 0;
}

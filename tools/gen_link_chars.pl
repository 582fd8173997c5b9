#!/usr/bin/env perl
# Writes core/client-contract/src/link_char_table.cpp: the code point ranges that count as
# letters or digits where chat links are found (the Unicode Alphabetic property and the
# Number categories), from the Unicode tables that ship with Perl.
#
# Usage: tools/gen_link_chars.pl [--check]
#   --check  compare the generated text with the committed file instead of writing it
use strict;
use warnings;
use File::Basename qw(dirname);
use File::Spec;
use Unicode::UCD qw(prop_invlist);

my $root = File::Spec->rel2abs(File::Spec->catdir(dirname(__FILE__), '..'));
my $output = "$root/core/client-contract/src/link_char_table.cpp";

# An inversion list as [first, last] ranges.
sub ranges_of {
  my @list = prop_invlist($_[0]);
  die "gen_link_chars: Perl has no table for $_[0]\n" unless @list;
  push @list, 0x110000 if @list % 2;
  my @ranges;
  for (my $i = 0; $i < @list; $i += 2) {
    push @ranges, [$list[$i], $list[$i + 1] - 1];
  }
  return @ranges;
}

my @all = sort { $a->[0] <=> $b->[0] } (ranges_of('Alphabetic'), ranges_of('General_Category=Number'));
my @merged;
for my $range (@all) {
  if (@merged && $range->[0] <= $merged[-1][1] + 1) {
    $merged[-1][1] = $range->[1] if $range->[1] > $merged[-1][1];
  } else {
    push @merged, [@$range];
  }
}

# What the link finder relies on; a broken Perl table shows up here.
my %in;
for my $cp (ord('a'), ord('Z'), ord('0'), 0xE9, 0x3B1, 0x4E00, 0x0663, 0x00B2) {
  die sprintf("gen_link_chars: U+%04X should be a letter or digit\n", $cp)
      unless grep { $_->[0] <= $cp && $cp <= $_->[1] } @merged;
}
for my $cp (ord(' '), ord('['), ord('_'), 0xAB, 0x2019, 0x3000) {
  die sprintf("gen_link_chars: U+%04X should not be a letter or digit\n", $cp)
      if grep { $_->[0] <= $cp && $cp <= $_->[1] } @merged;
}

my $count = scalar @merged;
my $version = Unicode::UCD::UnicodeVersion();
my $text = "// Written by tools/gen_link_chars.pl from the Unicode $version tables; do not edit.\n"
    . "#include <array>\n#include <span>\n\n#include \"link_chars.hpp\"\n\n"
    . "namespace ostrel::client_contract::links {\n\nnamespace {\n\n// clang-format off\n"
    . "constexpr std::array<CodeRange, $count> kAlphanumeric{{\n";
for my $range (@merged) {
  $text .= sprintf("    {0x%X, 0x%X},\n", @$range);
}
$text .= "}};\n// clang-format on\n\n}  // namespace\n\n"
    . "std::span<const CodeRange> alphanumeric_ranges() { return kAlphanumeric; }\n\n"
    . "}  // namespace ostrel::client_contract::links\n";

# Through the formatter, so that the committed file is what clang-format leaves alone.
open(my $format, '-|', 'sh', '-c',
     "printf '%s' \"\$0\" | clang-format-19 --assume-filename='$output'", $text)
    or die "gen_link_chars: cannot run clang-format-19\n";
my $formatted = do { local $/; <$format> };
close($format) or die "gen_link_chars: clang-format-19 failed\n";

if (@ARGV && $ARGV[0] eq '--check') {
  open(my $in, '<', $output) or die "gen_link_chars: $output is missing\n";
  my $old = do { local $/; <$in> };
  die "gen_link_chars: $output is not what the tables give\n" unless $old eq $formatted;
  exit 0;
}
open(my $out, '>', $output) or die "gen_link_chars: cannot write $output\n";
print $out $formatted;
close($out);

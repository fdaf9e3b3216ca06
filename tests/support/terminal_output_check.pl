#!/usr/bin/perl
# terminal_output_check.pl FILE: reads a program's raw terminal output as a terminal would
# (UTF-8 text, C0 controls, escape and control sequences) and fails on anything but what the
# renderer itself sends: cursor moves, colours, erase, scroll region, cursor shape and
# visibility, keypad, alternate screen and charset selection. Every other sequence, an OSC,
# DCS, APC, PM or SOS string, a C1 control (raw or UTF-8 encoded) or a stray control byte is
# reported with its offset, and the exit status is 1.
use strict;
use warnings;

my $file = shift or die "usage: terminal_output_check.pl FILE\n";
open my $in, '<:raw', $file or die "$file: $!\n";
my $bytes = do { local $/; <$in> };

# CSI final byte (with its intermediates) => the parameters allowed with it.
my %csi = (
    'H' => qr/^\d*(;\d*)?$/, 'f' => qr/^\d*(;\d*)?$/,
    (map { $_ => qr/^\d*$/ } qw(A B C D E F G d X @ P L M S T b)),
    'K' => qr/^[012]?$/, 'J' => qr/^[0123]?$/,
    'm' => qr/^[\d;:]*$/,
    'h' => qr/^(4|\?(1|7|12|25|47|1034|1036|1047|1048|1049))$/,
    'l' => qr/^(4|\?(1|7|12|25|47|1034|1036|1047|1048|1049))$/,
    's' => qr/^\?1036$/, 'r' => qr/^(\d*;\d*|\?1036)?$/,  # Meta as ESC, saved and put back
    ' q' => qr/^\d?$/,                # cursor shape
    't' => qr/^2[23];0;0$/,           # the terminal's own title saved and restored
);
my %escape = map { $_ => 1 } ('=', '>', '7', '8', 'M', '(B', '(0', ')0', ')B');
my %control = map { $_ => 1 } (0x07, 0x08, 0x09, 0x0A, 0x0D, 0x0E, 0x0F);

my @faults;
sub fault { push @faults, sprintf('offset %d: %s', @_) }

my $i = 0;
my $n = length $bytes;
while ($i < $n) {
    my $b = ord substr($bytes, $i, 1);
    if ($b == 0x1B) {
        my $rest = substr($bytes, $i + 1, 64);
        if ($rest =~ /^\[([0-?]*)([ -\/]*)([@-~])/) {
            my ($params, $final) = ($1, $2 . $3);
            my $allowed = $csi{$final};
            fault($i, "CSI '$params$final'") unless $allowed && $params =~ $allowed;
            $i += 1 + length $&;
        } elsif ($rest =~ /^([\]P_^X])/) {
            fault($i, "control string ESC $1");
            $i += 2;
        } elsif ($rest =~ /^([()][0-~]|[0-~])/) {
            fault($i, "ESC '$1'") unless $escape{$1};
            $i += 1 + length $1;
        } else {
            fault($i, 'an escape left open');
            $i += 1;
        }
    } elsif ($b < 0x20 || $b == 0x7F) {
        fault($i, sprintf('control byte 0x%02X', $b)) unless $control{$b};
        ++$i;
    } elsif ($b < 0x80) {
        ++$i;
    } else {
        my ($length, $min) = $b >= 0xF0 ? (4, 0x10000) : $b >= 0xE0 ? (3, 0x800) : $b >= 0xC2 ? (2, 0x80) : (0, 0);
        my $code = $length ? $b & (0x7F >> $length) : -1;
        for my $k (1 .. $length - 1) {
            my $c = ord substr($bytes, $i + $k, 1) // "\0";
            if (($c & 0xC0) != 0x80) { $code = -1; last }
            $code = $code << 6 | ($c & 0x3F);
        }
        if ($code < 0 || $b > 0xF4) {
            fault($i, sprintf('byte 0x%02X outside a UTF-8 character', $b));
            ++$i;
            next;
        }
        fault($i, sprintf('C1 control U+%04X', $code)) if $code >= 0x80 && $code <= 0x9F;
        $i += $length;
    }
}
if (@faults) {
    print STDERR "$file: ", scalar(@faults), " sequences the renderer does not send:\n";
    print STDERR "  $_\n" for @faults[0 .. ($#faults < 19 ? $#faults : 19)];
    exit 1;
}
print "$file: $n bytes, only the renderer's own sequences\n";

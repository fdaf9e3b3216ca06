#!/usr/bin/perl
# hostile_base.pl DIR: writes DIR/pcplus.hdr and DIR/pcplus.msg with messages whose texts and
# bodies hold every byte, terminal control sequences (title, clipboard, cursor report, device
# control, C1 forms) and escapes left unterminated at the end of a body.
use strict;
use warnings;

my $dir = shift or die "usage: hostile_base.pl DIR\n";
my $all_bytes = join '', map { chr } 0 .. 255;
my $c1 = join '', map { chr } 0x80 .. 0x9F;
my @messages = (
    {   to   => "\e]2;PWNED-TITLE\a",
        from => "\e]52;c;UFdORUQ=\a",
        re   => "\e[6n\x9b\x36\x6e\e[6n",
        date => "\e]2;X\a",
        time => "\x9b6n\e[6n",
        body => $all_bytes . "\r" . $all_bytes,
    },
    {   to   => substr($c1, 0, 31),                         # 31 bytes: no NUL in the field
        from => join('', map { chr } 1 .. 31),
        re   => join('', map { chr } 0xDB .. 0xFF),         # 37 bytes
        date => "\x90\x9d\x9e\x9f\x9b\x9c\x8d\x8e\x8f",
        time => "\e_\e^\eX\eP",
        body => "\e]2;EVIL-TITLE\a\r\e]52;c;RVZJTA==\a\r\e[6n\r\x9b\x36\x6e\r"
            . "\eP1\$qm\e\\\r\e_APC\e\\\r\e^PM\e\\\r\eXSOS\e\\\r\xc2\x9b6n\r\xc2\x9d2;U8-TITLE\a\r"
            . "\x9d" . "2;C1-TITLE\a\r\x90q\x9c\r\e]2;UNTERMINATED",
    },
    { to => "LONE ESCAPE", re => "\e[", body => "the body ends in a lone escape\e" },
    { to => "OPEN CSI",    re => "\x9b", body => "the body ends in an open CSI\e[1;2" },
    {   to   => "\e[2J\e[H\e[?1049l",
        from => "\e[?25h\e[5 q\e[?1000h",
        re   => "\e]8;;http://x\a\ec",
        body => "\e[2J\e[?1049l\e[?1000h\e[?2004h\e>\e=\e#8\ec\e(0lqk\e(B\x0e\x0f\x05\r\e]2;DCS\e\\",
    },
);

my ($headers, $texts) = ('', '');
my $number = 0;
for my $m (@messages) {
    ++$number;
    my $body = $m->{body};
    $headers .= pack('v V v C a31 a31 a37 a9 a9 a2',
        $number, length $texts, length $body, 0, $m->{to}, $m->{from} // 'STRANGER', $m->{re},
        $m->{date} // '03/05/88', $m->{time} // '14:07:09', '');
    $texts .= $body;
}
for (['pcplus.hdr', $headers], ['pcplus.msg', $texts]) {
    open my $out, '>:raw', "$dir/$_->[0]" or die "$dir/$_->[0]: $!\n";
    print $out $_->[1];
    close $out or die "$dir/$_->[0]: $!\n";
}

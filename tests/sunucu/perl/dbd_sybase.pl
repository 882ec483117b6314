# kavandb-sunucu through DBD::Sybase (Debian's libdbd-sybase-perl over FreeTDS's CT-Library):
# one table of cases against the server the test started (port and password from the
# environment), one line per case; the exit status is 1 when a case failed.
use strict;
use warnings;
use utf8;
use DBI;
use Encode qw(decode encode);

my ($port, $password) = ($ENV{KAVAN_PORT}, $ENV{KAVAN_SIFRE});
$password = decode('UTF-8', $password);
my $dbh = DBI->connect("dbi:Sybase:host=127.0.0.1;port=$port;charset=utf8", 'sa', encode('UTF-8', $password),
                       {RaiseError => 1, PrintError => 0, AutoCommit => 1});
# Text goes both ways as UTF-8 bytes; the cases compare characters.
sub text { my ($v) = @_; return defined $v ? decode('UTF-8', $v) : undef }
sub same {
    my ($got, $want, $what) = @_;
    my ($g, $w) = map { defined $_ ? $_ : 'NULL' } ($got, $want);
    die "$what: beklenen '$w', gelen '$g'\n" unless $g eq $w;
}

my @cases = (
  ['türler iki yönde, NULL ve uç değerlerle', sub {
    $dbh->do("if object_id('pt') is not null drop table pt");
    $dbh->do("create table pt (i int, b bigint, d decimal(18, 4), m money, f float, t bit, z datetime, "
           . "n nvarchar(30), v varchar(20), y varbinary(4))");
    $dbh->do(encode('UTF-8', "insert into pt values (-2147483648, 9223372036854775807, 12345678901234.5678, "
           . "-922337203685477.5808, 1.5, 1, '2026-02-28 13:45:10.997', N'şĞüİı Привет', 'çöğ', 0x00ff10ab)"));
    $dbh->do("insert into pt values (null, null, null, null, null, null, null, null, null, null)");
    my $r = $dbh->selectall_arrayref("select i, b, d, m, f, t, convert(varchar(23), z, 121), n, v, "
                                   . "convert(varchar(10), y, 2) from pt order by i desc");
    same(join('|', map { defined $_ ? text($_) : 'NULL' } @{$r->[0]}),
         "-2147483648|9223372036854775807|12345678901234.5678|-922337203685477.5808|1.5|1|"
         . "2026-02-28 13:45:10.997|şĞüİı Привет|çöğ|00FF10AB", 'değerler');
    same(join('|', map { defined $_ ? $_ : 'NULL' } @{$r->[1]}), join('|', ('NULL') x 10), 'NULL satırı');
  }],
  ['yer tutucularla parametreler', sub {
    my $sth = $dbh->prepare("select count(*) from pt where i = ? or n = ?");
    $sth->execute(-2147483648, encode('UTF-8', 'yok'));
    same($sth->fetchrow_arrayref->[0], 1, 'sayım');
    $sth->finish;
  }],
  ['AutoCommit kapalıyken geri alma ve onaylama (SET IMPLICIT_TRANSACTIONS ON)', sub {
    my $tx = DBI->connect("dbi:Sybase:host=127.0.0.1;port=$port;charset=utf8", 'sa', encode('UTF-8', $password),
                          {RaiseError => 1, PrintError => 0, AutoCommit => 1});
    $tx->{AutoCommit} = 0;
    $tx->do("insert into pt (i) values (7)");
    $tx->rollback;
    $tx->do("insert into pt (i) values (8)");
    $tx->commit;
    # A SELECT from a table opens the next transaction, which turning AutoCommit on commits.
    same($tx->selectrow_array("select count(*) from pt where i = 8"), 1, 'görülen satır');
    same($tx->selectrow_array("select \@\@trancount"), 1, 'açık işlem');
    $tx->{AutoCommit} = 1;
    $tx->disconnect;
    same($dbh->selectrow_array("select count(*) from pt where i in (7, 8)"), 1, 'yalnız onaylanan');
    same($dbh->selectrow_array("select i from pt where i in (7, 8)"), 8, 'onaylanan satır');
  }],
  ['birkaç sonuç kümesi sırasıyla', sub {
    my $sth = $dbh->prepare("select 1 as a select 2 as b, 3 as c");
    $sth->execute;
    my @seen;
    do {
      while (my $row = $sth->fetchrow_arrayref) { push @seen, join(',', @$row) }
    } while ($sth->{syb_more_results});
    same(join(';', @seen), '1;2,3', 'kümeler');
  }],
  ['hata numarası ve satırıyla', sub {
    local $dbh->{RaiseError} = 0;
    my $ok = $dbh->do("select 1\nselect * from yok_tablo");
    same($dbh->err, 208, 'numara');
    die "satır 2 beklenirdi: " . $dbh->errstr . "\n" unless $dbh->errstr =~ /line=2/;
    same($dbh->selectrow_array("select 40 + 2"), 42, 'bağlantı sürüyor');
  }],
  ['OUTPUT parametresiyle yordam', sub {
    $dbh->do("create procedure ikikat \@a int, \@b int output as set \@b = \@a * 2 return 5");
    my $sth = $dbh->prepare("declare \@s int, \@o int exec \@s = ikikat 21, \@o output select \@o, \@s");
    $sth->execute;
    my @rows;
    do { while (my $row = $sth->fetchrow_arrayref) { push @rows, join(',', @$row) } } while ($sth->{syb_more_results});
    same($rows[-1], '42,5', 'çıktı ve dönüş');
  }],
);

my $failed = 0;
for my $case (@cases) {
    my ($name, $body) = @$case;
    if (eval { $body->(); 1 }) { print encode('UTF-8', "GEÇTİ $name\n") }
    else { $failed++; print encode('UTF-8', "KALDI $name: " . ($@ // '')) }
}
$dbh->disconnect;
exit($failed ? 1 : 0);

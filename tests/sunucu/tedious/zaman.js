// time, datetime2 travel as TIMEN and DATETIME2N with the column's scale and all its digits.
'use strict';
const { sql, cases, same, TYPES } = require('./ortak');

// tedious gives a Date (milliseconds) and the rest of the fraction in nanosecondsDelta.
const digits = (d) => `${d.toISOString()}+${Math.round((d.nanosecondsDelta ?? 0) * 1e7)}`;

cases([
  ['time(7) ve datetime2(7) yedi basamakla gelir', async (c) => {
    const r = await sql(c, "select cast('23:59:59.9999999' as time(7)) as t, " +
      "cast('2024-01-31 10:20:30.1234567' as datetime2(7)) as d");
    same(r.error?.message, undefined, 'hata');
    same(digits(r.rows[0].t), '1970-01-01T23:59:59.999Z+9999', 'time(7)');
    same(digits(r.rows[0].d), '2024-01-31T10:20:30.123Z+4567', 'datetime2(7)');
  }],
  ['sütunun ölçeği TYPE_INFO ile gelir', async (c) => {
    const r = await sql(c, "select cast('10:20:30.12' as time(2)) as t2, cast('2024-01-31 10:20:30.123' as datetime2(3)) as d3");
    same(r.columns[0].map((m) => m.scale), [2, 3], 'ölçekler');
    same(digits(r.rows[0].t2), '1970-01-01T10:20:30.120Z+0', 'time(2)');
  }],
  ['time(7) ve datetime2(7) parametresi aynen geri gelir', async (c) => {
    const t = new Date('1970-01-01T23:59:59.999Z');
    t.nanosecondDelta = 0.0009999;
    const d = new Date('2024-01-31T10:20:30.123Z');
    d.nanosecondDelta = 0.0004567;
    const r = await sql(c, 'select @t as t, @d as d', (q) => {
      q.addParameter('t', TYPES.Time, t, { scale: 7 });
      q.addParameter('d', TYPES.DateTime2, d, { scale: 7 });
    });
    same(r.error?.message, undefined, 'hata');
    same(r.columns[0].map((m) => [m.type.name, m.scale]), [['Time', 7], ['DateTime2', 7]], 'türler');
    same(digits(r.rows[0].t), '1970-01-01T23:59:59.999Z+9999', 'time(7)');
    same(digits(r.rows[0].d), '2024-01-31T10:20:30.123Z+4567', 'datetime2(7)');
  }],
  ['tablodan gidiş dönüş', async (c) => {
    let r = await sql(c, "create table zt (t time(7), d datetime2(7)); " +
      "insert into zt values ('00:00:00.0000001', '0001-01-01 00:00:00.0000001')");
    same(r.error?.message, undefined, 'tablo');
    r = await sql(c, 'select t, d from zt');
    same(digits(r.rows[0].t), '1970-01-01T00:00:00.000Z+1', 'time');
    same(digits(r.rows[0].d), '0001-01-01T00:00:00.000Z+1', 'datetime2');
  }],
]);

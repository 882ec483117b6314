// SIGTERM while clients write: six connections insert rows one by one and a seventh runs an
// insert that would take minutes; the server is sent SIGTERM (its process id comes from
// KAVAN_SUNUCU_PID) while they run. Prints the rows the server acknowledged and the error
// the long insert got; the test then compares them with what the file holds.
'use strict';
const { connect, run } = require('./ortak');

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function writer(connection, first, acknowledged, stopping) {
  for (let n = first; ; ++n) {
    const { error } = await run(connection, { sql: `insert into T values (${n})`, batch: true });
    if (error) return;
    acknowledged.push(n);
    if (stopping.since && Date.now() - stopping.since > 15000) return;
  }
}

(async () => {
  const setup = await connect();
  setup.on('error', () => {});
  await run(setup, { sql: 'create table T (N int not null primary key); create table U (N int not null)', batch: true });
  const acknowledged = [];
  const stopping = {};
  const writers = [];
  for (let k = 0; k < 6; ++k) {
    const connection = await connect();
    connection.on('error', () => {});
    writers.push(writer(connection, (k + 1) * 1000000, acknowledged, stopping));
  }
  const long = await connect({ requestTimeout: 0 });
  long.on('error', () => {});
  const longResult = run(long, {
    sql: 'with n(i) as (select 1 union all select i + 1 from n where i < 100000000) ' +
      'insert into U select i from n option (maxrecursion 0)',
    batch: true,
  });
  await pause(700);
  stopping.since = Date.now();
  process.kill(Number(process.env.KAVAN_SUNUCU_PID), 'SIGTERM');
  await Promise.all(writers);
  const { error } = await longResult;
  console.log(`UZUN ${error?.number ?? error?.message ?? 'hatasız'}`);
  console.log(`ONAYLI ${JSON.stringify(acknowledged)}`);
  process.exit(0);
})().catch((error) => {
  console.log(`KALDI ${error.message}`);
  process.exit(1);
});
